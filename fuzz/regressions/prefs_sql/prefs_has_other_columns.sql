CREATE TABLE prefs(name TEXT, points INTEGER);
INSERT INTO prefs VALUES('Orvan_UnlockedPerkCount', 2);