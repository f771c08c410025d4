-- The samples trends take, as qirhost kept them before its schema had versions. Times are whole
-- milliseconds since 1970-01-01T00:00:00Z: compact, and ordered as time is.
CREATE TABLE IF NOT EXISTS samples (
  device_id INTEGER NOT NULL,
  variable TEXT NOT NULL,
  time INTEGER NOT NULL,
  value REAL NOT NULL,
  unit TEXT NOT NULL,
  PRIMARY KEY (device_id, variable, time)
) WITHOUT ROWID;
