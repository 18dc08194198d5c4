(REWIND resets the run and goes back to the first line; the run then ends)
%
G0 X1
REWIND
G0 X2
M30
