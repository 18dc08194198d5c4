(ELSE without IF)
%
ELSE
M30
