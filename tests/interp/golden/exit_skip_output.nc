(SKIP jumps forward to a label, an output assignment sends its state, EXIT ends the run)
%
SKIP there
G0 X99
there
#O5=1
#O7=0
G0 X1
EXIT
G0 X98
M30
