// SequenceSearch is written here.
