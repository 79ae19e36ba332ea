PRAGMA journal_mode=WAL;
CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);
INSERT INTO prefs VALUES('a', 'text'), ('b', 1.5), ('c', 9000000000), (x'6400', 4);
CREATE TABLE other(x);
