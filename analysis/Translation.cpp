// Translation is written here.
