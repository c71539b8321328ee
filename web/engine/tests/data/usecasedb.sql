-- The use-case menu of the engine's tests, made into "usecasedb.sqlite3" by
-- the sqlite3 program. Two devices; the "Trace" menu with entries for both,
-- by core type, core name and use case, one untitled and one without a page,
-- and a menu row with a page, which is no entry; the "Profile" menu; a title
-- with a quote; two entries whose parents point at each other.
CREATE TABLE DeviceTable (ID INTEGER PRIMARY KEY, DeviceId TEXT);
CREATE TABLE MenuTable (
  ID INTEGER PRIMARY KEY,
  Parent INTEGER,
  Title TEXT,
  URL TEXT,
  EntryType TEXT,
  DeviceTableID INTEGER,
  CoreType TEXT,
  CoreName TEXT,
  UseCase TEXT);
INSERT INTO DeviceTable VALUES (1, '0x0C302001'), (2, '0x0C303001');
INSERT INTO MenuTable VALUES
  (1,  NULL, 'Trace',          NULL,                 'MENU',  1, NULL,     NULL,             NULL),
  (2,  1,    'Core trace',     NULL,                 'MENU',  1, NULL,     NULL,             NULL),
  (3,  2,    'PC trace',       'trace/pc.html',      'ENTRY', 1, 'Armv8a', NULL,             'PC'),
  (4,  2,    'Cycle trace',    'trace/cycles.html',  'ENTRY', 1, 'Armv8a', 'vell2/Armv8a_0', 'Cycles'),
  (5,  2,    NULL,             'trace/any.html',     'ENTRY', 1, NULL,     NULL,             'PC'),
  (6,  2,    'No page',        NULL,                 'ENTRY', 1, NULL,     NULL,             'PC'),
  (7,  1,    'DSP trace',      'trace/dsp.html',     'ENTRY', 1, 'Q5x',    'vell2/Q5x_0',    'PC'),
  (8,  1,    'vell3 trace',    'trace/vell3.html',   'ENTRY', 2, 'Armv8a', NULL,             'PC'),
  (9,  1,    'Trace overview', 'trace/menu.html',    'MENU',  1, NULL,     NULL,             NULL),
  (20, NULL, 'Profile',        NULL,                 'MENU',  1, NULL,     NULL,             NULL),
  (21, 20,   'Hot spots',      'profile/hot.html',   'ENTRY', 1, NULL,     NULL,             'Profile'),
  (22, 20,   'Quote''s page',  'profile/quote.html', 'ENTRY', 1, NULL,     NULL,             'Profile'),
  (30, 31,   'Loop A',         'loop/a.html',        'ENTRY', 1, NULL,     NULL,             NULL),
  (31, 30,   'Loop B',         'loop/b.html',        'ENTRY', 1, NULL,     NULL,             NULL);
