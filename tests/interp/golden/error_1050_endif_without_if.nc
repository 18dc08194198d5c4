(ENDIF without IF)
%
ENDIF
M30
