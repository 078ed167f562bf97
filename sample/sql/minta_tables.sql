-- The sample program's columns beyond the family's tables (made from the same definitions the
-- tests use): the customer's address and the article's unit.
ALTER TABLE UGYFEL ADD COLUMN IRSZ NVARCHAR(10) NULL;
ALTER TABLE UGYFEL ADD COLUMN VAROS NVARCHAR(50) NULL;
ALTER TABLE UGYFEL ADD COLUMN CIM NVARCHAR(100) NULL;
ALTER TABLE CIKKTORZS ADD COLUMN ME NVARCHAR(10) NULL;
