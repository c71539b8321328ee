-- A profile file of version 1: executables exist, instructions still without
-- their line records, one count per address. One image with one source file,
-- one run, and one instruction (12288) that lies in no line range.
CREATE TABLE Executables (id INTEGER PRIMARY KEY ASC, name TEXT, date INTEGER, sha1 TEXT);
CREATE TABLE Files(id INTEGER PRIMARY KEY ASC, name TEXT, directory TEXT, executable INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Functions(id INTEGER PRIMARY KEY ASC, fileID INTEGER, name TEXT, FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE LineNumbers (id INTEGER PRIMARY KEY ASC, fileId INTEGER, functionId INTEGER, line INTEGER, start UNSIGNED INTEGER, stop UNSIGNED INTEGER, FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE, FOREIGN KEY (functionId) REFERENCES Functions(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Runs (id INTEGER PRIMARY KEY ASC, date INTEGER, comments TEXT, settings TEXT, executable INTEGER, FOREIGN KEY (executable) REFERENCES Executables(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Counts (id INTEGER PRIMARY KEY ASC, runId INTEGER, address UNSIGNED INTEGER, count UNSIGNED INTEGER, FOREIGN KEY (runId) REFERENCES Runs(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Instructions (address UNSIGNED INTEGER, executable INTEGER REFERENCES Executables (id) ON DELETE CASCADE ON UPDATE CASCADE);
INSERT INTO Executables VALUES (1, 'app.out', 50, 'a1b2');
INSERT INTO Files VALUES (1, 'main.c', '/src', 1);
INSERT INTO Functions VALUES (1, 1, 'main');
INSERT INTO LineNumbers VALUES (1, 1, 1, 10, 4096, 4104), (2, 1, 1, 11, 4104, 4112);
INSERT INTO Runs VALUES (1, 300, 'only', '[]', 1);
INSERT INTO Counts VALUES (1, 1, 4096, 3), (2, 1, 4108, 9);
INSERT INTO Instructions VALUES (4096, 1), (4108, 1), (12288, 1);
PRAGMA user_version = 1;
