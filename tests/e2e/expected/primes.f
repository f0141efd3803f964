C       PRIMES: THE PRIMES BELOW 100, THEIR SUM, AND ITS SQUARE ROOT
c       lowercase comment lines are comments too
!       and so are lines that begin with an exclamation mark
      PROGRAM PRIMES
      INTEGER N
      PARAMETER (N = 100)
      LOGICAL SIEVE(N)
      INTEGER I, K, NPRIME, ISUM
      REAL ROOT, X

C       Strike out the multiples of every prime.
      DO 10 I = 1, N
                SIEVE(I) = .TRUE.
10    CONTINUE
      SIEVE(1) = .FALSE.
      DO 30 I = 2, N
                IF (.NOT. SIEVE(I)) GOTO 30
                DO 20 K = I*I, N, I     ! the smaller ones are done
                  SIEVE(K) = .FALSE.
20              CONTINUE
30    CONTINUE

C       List them and add them up.
      NPRIME = 0
      ISUM = 0
      DO 40 I = 1, N
                IF (SIEVE(I)) THEN
                  NPRIME = NPRIME + 1
                  ISUM = ISUM +
     1                  I
                  WRITE (*, 100) NPRIME,
     2I ! a continuation marked by a digit and a SPACE
                END IF
40    CONTINUE
      WRITE (*, 110) NPRIME,
     3ISUM

C       Newton's method for the square root of the sum.
      X = REAL(ISUM)
      ROOT = X
      DO 50 I = 1, 20
                ROOT = 0.5 * (ROOT + X / ROOT)           ! past 48
50    CONTINUE
      WRITE (*, 120) ROOT

100   FORMAT (1X, 'PRIME ', I3, ': ', I5)
110   FORMAT (1X, I3, ' PRIMES, SUM ', I6)
120   FORMAT (1X, 'SQUARE ROOT OF THE SUM ', F10.4)
      END
