SELECT * FROM FELH WHERE NEV = :Nev AND KOD = :kod -- :nem
