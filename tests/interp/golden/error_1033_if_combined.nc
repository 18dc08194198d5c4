(IF needs a line of its own)
%
#1=1
IF #1>0 THEN G1 X1
M30
