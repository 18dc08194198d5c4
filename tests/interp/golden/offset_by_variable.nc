(#909=2 selects G55; a number past G59 is refused)
%
G54 G0 X1
#909=2
G0 X2
#909=7
M30
