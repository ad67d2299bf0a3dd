// EnzymeTable is written here.
