C	CARD NUMBERS IN COLUMNS 73-80, SO JUDGED AT 72 ONLY
	PROGRAM TYPES
	REAL*8 HNU(3)		! flux
	INTEGER*4	HOFF
	CHARACTER*8 HOST	!
      HOFF = 2                                                          TYP00050
	HNU(1) = 1.5
	HOST = 'H'
	WRITE (6, *) HNU(1), HOFF, HOST
	END
