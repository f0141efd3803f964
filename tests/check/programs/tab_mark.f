	PROGRAM TABMRK
	INTEGER K
	K = 0
	IF (K .EQ. 0) THEN
10			K = K + 1
			K = K * 2
	END IF
	WRITE (6, *) K
	END
