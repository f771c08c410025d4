-- The audit trail as qirhost kept it before its schema had versions: what was sent to devices, the method
-- runs, and the calibrations they left. A file of that time already holds these tables; a file older
-- still gains the columns added since (sent, who and why) before this step is counted.
CREATE TABLE IF NOT EXISTS entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  time TEXT NOT NULL,
  source TEXT NOT NULL,
  manufacturer_id INTEGER,
  device_type INTEGER,
  device_id INTEGER,
  tag TEXT NOT NULL,
  variable TEXT NOT NULL,
  before TEXT NOT NULL,
  after TEXT NOT NULL,
  command INTEGER,
  response_code INTEGER,
  outcome TEXT NOT NULL,
  method TEXT NOT NULL,
  ended TEXT NOT NULL,
  exit_status INTEGER,
  run INTEGER REFERENCES entries(id),
  sent TEXT NOT NULL DEFAULT '',
  account TEXT NOT NULL DEFAULT '',
  host_name TEXT NOT NULL DEFAULT '',
  named_user TEXT NOT NULL DEFAULT '',
  reason TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS entries_by_device ON entries(device_id, time);
CREATE TABLE IF NOT EXISTS calibrations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  run INTEGER REFERENCES entries(id),
  time TEXT NOT NULL,
  method TEXT NOT NULL,
  outcome TEXT NOT NULL,
  manufacturer_id INTEGER,
  device_type INTEGER,
  device_id INTEGER,
  tag TEXT NOT NULL,
  points TEXT NOT NULL,
  account TEXT NOT NULL,
  host_name TEXT NOT NULL,
  named_user TEXT NOT NULL,
  reason TEXT NOT NULL
);
