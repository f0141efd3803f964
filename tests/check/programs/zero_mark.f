	PROGRAM ZERO
	0 W = 1.0
	WRITE (6, *) W
	END
