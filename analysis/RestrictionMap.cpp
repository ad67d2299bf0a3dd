// RestrictionMap is written here.
