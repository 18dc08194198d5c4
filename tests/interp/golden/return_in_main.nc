(M99 in the main program)
%
G54
M99
