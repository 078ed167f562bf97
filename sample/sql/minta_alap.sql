-- The base rows of the sample program: its program, rights, groups and users (their passwords are
-- sample data, listed in README), component rules, field captions, parameters and an import type.

INSERT INTO PROGRAM (PROG_ID, PROG_ROVIDNEV) VALUES (1, 'MINTA');

INSERT INTO JOGOSULTSAG (JOG_ID, JOG_NEV) VALUES
  (1, 'Rendszergazda'), (2, 'Üzletkötő'), (3, 'Betekintő');

INSERT INTO CSOPORT (CSOP_ID, CSOP_NEV, CSOP_PROG_ID) VALUES
  (1, 'Iroda', 0), (2, 'Raktár', 1);

INSERT INTO FELHASZNALO (FELH_PROG_ID, FELH_CSOP_ID, FELH_ID, FELH_NEV, FELH_JELSZO, FELH_JOG_ID) VALUES
  (0, 1, 1, 'Kiss Anna', 'anna', 1),
  (0, 1, 2, 'Kovács Éva', 'eva', 2),
  (1, 2, 3, 'Nagy Péter', 'peter', 3);

-- Rules by user right (FelhJog is the user's right code): the deleted mark is shown to nobody;
-- a viewer (3) sees no price, cannot change the category and has no buttons that change data;
-- a salesperson (2) cannot delete.
INSERT INTO JOGCOMP (JC_COMPTIP, JC_COMP, JC_FORM, JC_FORMVERZIO, JC_FORMTIP, JC_CSOPJOG, JC_FELHJOG,
                     JC_ENABLE, JC_VISIBLE, JC_TABSTOP) VALUES
  ('MEZO', 'UF_TOROLT', '', 0, '', 0, 0, 'T', 'F', 'T'),
  ('MEZO', 'EGYSEGAR', '', 0, '', 0, 3, 'T', 'F', 'T'),
  ('MEZO', 'KATEGORIA', '', 0, '', 0, 3, 'F', 'T', 'T'),
  ('GOMB', 'btnUj', 'fMinta', 0, '', 0, 3, 'F', 'F', 'F'),
  ('GOMB', 'btnModosit', 'fMinta', 0, '', 0, 3, 'F', 'F', 'F'),
  ('GOMB', 'btnTorles', 'fMinta', 0, '', 0, 2, 'F', 'F', 'F'),
  ('GOMB', 'btnTorles', 'fMinta', 0, '', 0, 3, 'F', 'F', 'F'),
  ('GOMB', 'btnMasolat', 'fMinta', 0, '', 0, 3, 'F', 'T', 'F');

INSERT INTO MEZOMEGNEV (MZ_AZON, MZ_TABLANEV, MZ_MEGNEV, MZ_HOSSZ) VALUES
  ('UF_ID', 'UGYFEL', 'Azonosító', 11),
  ('NEV', 'UGYFEL', 'Név', 26),
  ('IRSZ', 'UGYFEL', 'Irsz.', 6),
  ('VAROS', 'UGYFEL', 'Város', 14),
  ('CIM', 'UGYFEL', 'Cím', 24),
  ('ORSZAG', 'UGYFEL', 'Ország', 15),
  ('KATEGORIA', 'UGYFEL', 'Kategória', 13),
  ('UF_TOROLT', 'UGYFEL', 'Törölt', 5),
  ('uf_rogzito', 'UGYFEL', 'Rögzítette', 13),
  ('uf_rogzdatum', 'UGYFEL', 'Rögzítve', 21),
  ('uf_modosito', 'UGYFEL', 'Módosította', 13),
  ('uf_moddatum', 'UGYFEL', 'Módosítva', 21),
  ('CIKK_ID', 'CIKKTORZS', 'Azonosító', 11),
  ('CIKKSZAM', 'CIKKTORZS', 'Cikkszám', 11),
  ('MEGNEV', 'CIKKTORZS', 'Megnevezés', 30),
  ('ME', 'CIKKTORZS', 'Me.', 7),
  ('EGYSEGAR', 'CIKKTORZS', 'Egységár', 11);

INSERT INTO PARAMS (PA_KOD, PA_PARAMETER) VALUES ('LOGBEKAPCS', 'T');

INSERT INTO IMPTIPFEJ (ITF_AZON, ITF_TIP, ITF_SQL, ITF_FORMCSOP, ITF_HOVAFAJL, ITF_FAJLNEVDATUM,
                       ITF_HOVATIP, ITF_HOVA, ITF_EXPORTBEJEGYZ) VALUES
  ('UGYFELLISTA', 'MSQ', 'select UF_ID, NEV, IRSZ, VAROS, CIM, KATEGORIA from UGYFEL order by NEV',
   'UGYFEL', 'ugyfellista.csv', 0, 'CSV', '', 0);

-- The customer grid's columns in the order of a form (the table's order would put the address
-- after the audit columns); captions and widths come from the dictionary above.
INSERT INTO WWGRIDS (WG_GRIDNEV, WG_SORREND, WG_MEZO, WG_CIMKE, WG_HOSSZ, WG_LATHATO, WG_VEDETT,
                     WG_JOG) VALUES
  ('fMintadbgUgyfel', 1, 'UF_ID', 'UF_ID', 10, 'T', 'T', 0),
  ('fMintadbgUgyfel', 2, 'NEV', 'NEV', 10, 'T', 'F', 0),
  ('fMintadbgUgyfel', 3, 'IRSZ', 'IRSZ', 10, 'T', 'F', 0),
  ('fMintadbgUgyfel', 4, 'VAROS', 'VAROS', 10, 'T', 'F', 0),
  ('fMintadbgUgyfel', 5, 'CIM', 'CIM', 10, 'T', 'F', 0),
  ('fMintadbgUgyfel', 6, 'KATEGORIA', 'KATEGORIA', 10, 'T', 'F', 0),
  ('fMintadbgUgyfel', 7, 'ORSZAG', 'ORSZAG', 10, 'T', 'F', 0),
  ('fMintadbgUgyfel', 8, 'uf_rogzito', 'uf_rogzito', 10, 'T', 'T', 0),
  ('fMintadbgUgyfel', 9, 'uf_rogzdatum', 'uf_rogzdatum', 10, 'T', 'T', 0),
  ('fMintadbgUgyfel', 10, 'uf_modosito', 'uf_modosito', 10, 'T', 'T', 0),
  ('fMintadbgUgyfel', 11, 'uf_moddatum', 'uf_moddatum', 10, 'T', 'T', 0),
  ('fMintadbgUgyfel', 12, 'UF_TOROLT', 'UF_TOROLT', 10, 'T', 'F', 0);
