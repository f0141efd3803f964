	PROGRAM BANG
	CHARACTER*60 S
	S = 'X !Y'
C	A SPACE at column 49 before the '!' is copied as it stands.
	S = 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA !Z'
	WRITE (6, 10) S
10	FORMAT (1X, A)
	END
