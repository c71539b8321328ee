-- A profile file of version 0: no executables, one count per address, and
-- instructions without their line records. Two source files of one image,
-- two runs (dated 200 and 100), and one instruction (12288) that lies in no
-- line range.
CREATE TABLE Files(id INTEGER PRIMARY KEY ASC, name TEXT, directory TEXT);
CREATE TABLE Functions(id INTEGER PRIMARY KEY ASC, fileID INTEGER, name TEXT, FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE LineNumbers (id INTEGER PRIMARY KEY ASC, fileId INTEGER, functionId INTEGER, line INTEGER, start UNSIGNED INTEGER, stop UNSIGNED INTEGER, FOREIGN KEY (fileId) REFERENCES Files(id) ON DELETE CASCADE ON UPDATE CASCADE, FOREIGN KEY (functionId) REFERENCES Functions(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Runs (id INTEGER PRIMARY KEY ASC, date INTEGER, comments TEXT, settings TEXT);
CREATE TABLE Counts (id INTEGER PRIMARY KEY ASC, runId INTEGER, address UNSIGNED INTEGER, count UNSIGNED INTEGER, FOREIGN KEY (runId) REFERENCES Runs(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE Instructions (address UNSIGNED INTEGER);
INSERT INTO Files VALUES (1, 'main.c', '/src'), (2, 'util.c', '/src/lib');
INSERT INTO Functions VALUES (1, 1, 'main'), (2, 2, 'helper');
INSERT INTO LineNumbers VALUES (1, 1, 1, 10, 4096, 4104), (2, 1, 1, 11, 4104, 4112), (3, 2, 2, 5, 8192, 8208);
INSERT INTO Runs VALUES (1, 200, 'second', '[]'), (2, 100, 'first', NULL);
INSERT INTO Counts VALUES (1, 1, 4096, 5), (2, 1, 8204, 7), (3, 2, 4104, 1);
INSERT INTO Instructions VALUES (4096), (4100), (4104), (8204), (12288);
PRAGMA user_version = 0;
