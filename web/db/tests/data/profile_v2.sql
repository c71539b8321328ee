-- A profile file of version 2: instructions in their current shape, one count
-- per address. One image, two runs of two and one counts.
CREATE TABLE Executables (id INTEGER PRIMARY KEY ASC, name TEXT, date INTEGER, sha1 TEXT);
CREATE TABLE Files(id INTEGER PRIMARY KEY ASC, name TEXT, directory TEXT, executable INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Functions(id INTEGER PRIMARY KEY ASC, fileID INTEGER, name TEXT, FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE LineNumbers (id INTEGER PRIMARY KEY ASC, fileId INTEGER, functionId INTEGER, line INTEGER, start UNSIGNED INTEGER, stop UNSIGNED INTEGER, FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE, FOREIGN KEY (functionId) REFERENCES Functions(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Runs (id INTEGER PRIMARY KEY ASC, date INTEGER, comments TEXT, settings TEXT, executable INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Counts (id INTEGER PRIMARY KEY ASC, runId INTEGER, address UNSIGNED INTEGER, count UNSIGNED INTEGER, FOREIGN KEY (runId) REFERENCES Runs(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Instructions ( address UNSIGNED INTEGER, executable INTEGER, fileid INTEGER, functionid INTEGER, lineid INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE, FOREIGN KEY (fileid) REFERENCES Files(id), FOREIGN KEY (functionid) REFERENCES Functions(id), FOREIGN KEY (lineid) REFERENCES LineNumbers(id));
INSERT INTO Executables VALUES (1, 'app.out', 50, 'a1b2');
INSERT INTO Files VALUES (1, 'main.c', '/src', 1);
INSERT INTO Functions VALUES (1, 1, 'main');
INSERT INTO LineNumbers VALUES (1, 1, 1, 10, 4096, 4104);
INSERT INTO Runs VALUES (1, 300, 'one', '[]', 1), (2, 400, 'two', '[]', 1);
INSERT INTO Counts VALUES (1, 1, 4096, 3), (2, 1, 4100, 9), (3, 2, 4096, 11);
INSERT INTO Instructions VALUES (4096, 1, 1, 1, 1), (4100, 1, 1, 1, 1);
PRAGMA user_version = 2;
