:: ( a secondary with CR LF line ends )
  { %1 %2 }
  ASSEMBLE
    A=0 W
  RPL
  MACRO m
  ENDMACRO
;
