(A tool's maximum speed limits S words; its default speed replaces them when the tool says so)
(setup ToolChangeMode=2)
(tool 2 1 0 6 50 15000 800 12000 0 0)
(tool 5 1 0 6 50 9000 800 0 0 0 overrideS)
%
M6 T2
S18000
M6 T5
S3000
M30
