(G4 stays modal: a line with an axis word dwells again and makes no move)
%
G54
G4 P1.5
X2
G4 H2
M30
