// RichScan is written here.
