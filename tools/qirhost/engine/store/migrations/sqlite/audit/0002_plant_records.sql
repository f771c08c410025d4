-- What the plant's monitor keeps beside the audit trail: the events it notices and each device's
-- configuration versions, numbered from 1 per device.
CREATE TABLE events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time TEXT NOT NULL,
  kind TEXT NOT NULL,
  tag TEXT NOT NULL,
  area TEXT NOT NULL,
  link TEXT NOT NULL,
  polling_address INTEGER NOT NULL,
  manufacturer_id INTEGER,
  device_type INTEGER,
  device_id INTEGER,
  verdict TEXT NOT NULL,
  previous TEXT NOT NULL,
  message TEXT NOT NULL,
  details TEXT NOT NULL,
  host_name TEXT NOT NULL
);
CREATE INDEX events_by_device ON events(device_id, time);
CREATE INDEX events_by_time ON events(time);
CREATE TABLE configuration_versions (
  device_id INTEGER NOT NULL,
  version INTEGER NOT NULL,
  manufacturer_id INTEGER,
  device_type INTEGER,
  tag TEXT NOT NULL,
  time TEXT NOT NULL,
  host_name TEXT NOT NULL,
  account TEXT NOT NULL,
  named_user TEXT NOT NULL,
  source TEXT NOT NULL,
  data_set TEXT NOT NULL,
  PRIMARY KEY (device_id, version)
);
