// FlatFileSearch is written here.
