// GeneticCodes is written here.
