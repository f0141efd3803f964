	PROGRAM WIDE
	INTEGER DAYS(13)
	DATA DAYS /31, 28, 31, 30, 31, 30,	31, 31, 30, 31, 30, 334, 365/
	Y = 1.0	! a comment that runs on far past column seventy-two, harmlessly
C	A comment line that runs on far past column seventy-two, harmlessly too.
	WRITE (6, *) DAYS, Y
	END
