* A small library: a menu of conversions and a fast sum in assembler.
* Every delimiter is balanced; the check finds nothing here.
RPL
INCLUDE header.h

xNAME CONVMENU ( --> )
::
  CK0NOLASTWD
  {
    { "IN>CM" :: %2.54 %* ; }
    { "CM>IN" :: %2.54 %/ ; }
    { "F>C"   :: %32 %- %5 %* %9 %/ ; }
  }
  InitMenu
;

NULLNAME SUMLIST ( { %x ... } --> %sum )
::
  DUP LENCOMP #0=case %0     ( an empty list sums to zero )
  INNERCOMP                  ( the elements and their count )
  ONE_DO %+ LOOP
;

* A string with delimiters in it: "; } ::" never counts.
NULLNAME GREETING
:: "Hello, { world } ;" DISPROW1 ;

( A comment over
  several lines with ; and } inside
  does not count either )

NULLNAME FASTADD ( #a #b --> #a+b )
CODE
        GOSBVL  =POP2#          % both arguments into A and C
        A=A+C   A
        GOVLNG  =PUSH#ALOOP     % push the sum and go on
ENDCODE

NULLNAME UNITDEMO
:: UNIT %9.81 um m um s um s um* um/ umEND ; DROP ;

NULLNAME SYMDEMO
:: SYMBOL ID X ID Y x+ ; DROP
   {{ a b }} DROP ;
