	PROGRAM PADDED
	CHARACTER*200 S
		S = ' Z(I)=
	1X'
	PRINT *, '[', S, ']'
	END
