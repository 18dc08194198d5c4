(IF without THEN)
%
IF #1>0 G0 X1
M30
