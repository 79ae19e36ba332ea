CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);
INSERT INTO prefs VALUES('Orvan_UnlockedPerkCount', 2), ('Orvan_UnlockedPerk_ID_0', 5);
