CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);
CREATE INDEX byValue ON prefs(value);
CREATE VIEW v AS SELECT * FROM prefs;
INSERT INTO prefs VALUES('Orvan_UnlockedPerkCount', 1);
