	PROGRAM MARK
	X = 1.0
	A	B = 2.0
	WRITE (6, *) X, AB
	END
