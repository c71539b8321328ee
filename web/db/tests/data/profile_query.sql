-- A profile file of the current version for the queries: two executables
-- (4 with three source files, 9 with one), their functions, line records and
-- instructions, and three runs with counts. Run 3, of executable 9, has no
-- comments and no settings; runs 1 and 2, of executable 4, count addresses of
-- main.c and util.c, never.c's none, and util.c's 0x1020 only with 0 in run 2.
CREATE TABLE Executables (id INTEGER PRIMARY KEY ASC, name TEXT, date INTEGER, sha1 TEXT);
CREATE TABLE Files(id INTEGER PRIMARY KEY ASC, name TEXT, directory TEXT, executable INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Functions(id INTEGER PRIMARY KEY ASC, fileID INTEGER, name TEXT, FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE LineNumbers (id INTEGER PRIMARY KEY ASC, fileId INTEGER, functionId INTEGER, line INTEGER, start UNSIGNED INTEGER, stop UNSIGNED INTEGER, FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE, FOREIGN KEY (functionId) REFERENCES Functions(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Runs (id INTEGER PRIMARY KEY ASC, date INTEGER, comments TEXT, settings TEXT, executable INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Counts (id INTEGER PRIMARY KEY ASC, runId INTEGER, address UNSIGNED INTEGER, xcount UNSIGNED INTEGER, ccount UNSIGNED INTEGER, FOREIGN KEY (runId) REFERENCES Runs(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Instructions ( address UNSIGNED INTEGER, executable INTEGER, fileid INTEGER, functionid INTEGER, lineid INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE, FOREIGN KEY (fileid) REFERENCES Files(id), FOREIGN KEY (functionid) REFERENCES Functions(id), FOREIGN KEY (lineid) REFERENCES LineNumbers(id));
INSERT INTO Executables VALUES (4, '/home/user/p/app.out', 1700000000, 'aa11'), (9, 'C:\p\tool.out', 1700000050, 'bb22');
INSERT INTO Files VALUES (1, 'main.c', '/src', 4), (2, 'util.c', '/src', 4), (3, 'never.c', '/src', 4), (4, 'tool.c', 'C:\src', 9);
INSERT INTO Functions VALUES (1, 1, 'main'), (2, 1, 'helper'), (3, 2, 'add'), (4, 3, 'unused'), (5, 4, 'toolMain');
-- id, file, function, line, start, stop (the address after the line's last)
INSERT INTO LineNumbers VALUES
  (1, 1, 1, 12, 4096, 4104), (2, 1, 1, 13, 4104, 4112), (3, 1, 2, 20, 4112, 4120),
  (4, 2, 3, 5, 4128, 4136), (5, 3, 4, 7, 4144, 4152), (6, 4, 5, 3, 8192, 8200);
-- address, executable, file, function, line
INSERT INTO Instructions VALUES
  (4096, 4, 1, 1, 1), (4100, 4, 1, 1, 1), (4104, 4, 1, 1, 2), (4108, 4, 1, 1, 2), (4112, 4, 1, 2, 3),
  (4116, 4, 1, 2, 3), (4128, 4, 2, 3, 4), (4132, 4, 2, 3, 4), (4144, 4, 3, 4, 5), (4148, 4, 3, 4, 5),
  (8192, 9, 4, 5, 6), (8196, 9, 4, 5, 6);
-- Oldest first: 1, 3, 2.
INSERT INTO Runs VALUES (1, 1700000100, 'first', '[{"pc":1}]', 4), (2, 1700000300, 'second', '[]', 4),
  (3, 1700000200, NULL, NULL, 9);
-- id, run, address, execution count, cycle count
INSERT INTO Counts VALUES
  (1, 1, 4096, 3, 30), (2, 1, 4100, 3, 36), (3, 1, 4104, 1, 5), (4, 1, 4112, 2, 40), (5, 1, 4128, 4, 8),
  (6, 2, 4096, 2, 20), (7, 2, 4100, 2, 22), (8, 2, 4108, 1, 9), (9, 2, 4128, 0, 0), (10, 2, 4132, 5, 50),
  (11, 3, 8192, 7, 70);
PRAGMA user_version = 3;
