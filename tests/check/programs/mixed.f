C	Mixed cases: each line below with a TAB or a mark is a near miss or a hazard.
	PROGRAM MIXED
	CHARACTER*200 S, U
	INTEGER H(2)
	DATA H /4HAB	C, 4HWXYZ/
	S = 'IT''S	OK'
      U = 'SPACE	INDENTED'
D	S = 'DEBUG	LINE'
*	A STAR COMMENT WITH A TAB	AND 'QUOTES	'
	S = 'NO TAB HERE' // 'X'	! comment with 'quote	'
	U = 'OPEN
	2	CONTINUED'
	S = 'BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB	!Q'
	WRITE (6, 10) S, U, H
10	FORMAT (1X, A, 1X,	A, 2A4)
	END
