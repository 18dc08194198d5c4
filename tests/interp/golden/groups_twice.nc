(G91 and G90 belong to one modal group)
%
G54 G90
G91 G90 X1
M30
