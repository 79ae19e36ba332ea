CREATE TABLE prefs(key TEXT, value INTEGER);
INSERT INTO prefs VALUES('Orvan_UnlockedPerkCount', 2), ('Orvan_UnlockedPerkCount', 5);