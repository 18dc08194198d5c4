(A skipped IF block that never ends is reported at its IF line)
%
IF #1>0 THEN
G0 X1
M30
