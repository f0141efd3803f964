C	REPORT: A STOCK REPORT WITH VALUES AND TOTALS
c	Each item has a name, a quantity in stock and a unit price.
!	Items below the reorder level are flagged LOW.
	PROGRAM REPORT
	INTEGER NITEM, LEVEL
	PARAMETER (NITEM = 6, LEVEL = 10)
	CHARACTER*12 NAME(NITEM)
	CHARACTER*3 FLAG
	INTEGER QTY(NITEM), I, NLOW
	REAL PRICE(NITEM), VALUE, TOTAL
	DATA NAME /'BOLTS', 'NUTS', 'WASHERS', 'SCREWS',
	1	'RIVETS', 'SPRINGS'/
	DATA QTY /120, 8, 45, 3,
	2 60, 9/
	DATA PRICE /0.25, 0.10, 0.05, 0.30, 0.15, 1.20/

	WRITE (*, 100)
	WRITE (*, 110)
	TOTAL = 0.0
	NLOW = 0
	DO 20 I = 1, NITEM
		VALUE = QTY(I) * PRICE(I)	! one line's value
		TOTAL = TOTAL + VALUE
		FLAG = '   '
		IF (QTY(I) .GE. LEVEL) GOTO 10
		FLAG = 'LOW'
		NLOW = NLOW + 1
10		WRITE (*, 120) NAME(I), QTY(I), PRICE(I), VALUE,
	3FLAG
20	CONTINUE

C	The totals, and how many items to reorder.
	WRITE (*, 110)
	WRITE (*, 130) TOTAL
	IF (NLOW .GT. NITEM .OR. TOTAL .LT. 0.0) STOP 'BAD DATA' ! right
	IF (NLOW .EQ. 0) GOTO 30 ! nothing to reorder
	WRITE (*, 140) NLOW
30	CONTINUE
	STOP
100	FORMAT (1X, 'ITEM', 10X, 'QTY', 4X, 'PRICE', 4X, 'VALUE')
110	FORMAT (1X, 40('-'))
120	FORMAT (1X, A12, I5, F9.2, F9.2, 1X, A3)
130	FORMAT (1X, 'TOTAL', 26X, F9.2)
140	FORMAT (1X, I2, ' ITEMS TO REORDER')
	END
