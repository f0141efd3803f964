C	A program that converts without a finding: labels, continuations,
C	comments lined up, and a TAB between the items of a FORMAT.
	PROGRAM CLEAN
	INTEGER I, N
	REAL X	! the sum
	N = 3
	X = 0.0 ! start
	DO 10 I = 1, N
	X = X +
	1	REAL(I) * 2.5
10	CONTINUE
	WRITE (6, 20) N,
	1 X
20	FORMAT (1X, I5,	F10.3)
	WRITE (6, 30) 'SUM! DONE'
30	FORMAT (1X, A)
	END
