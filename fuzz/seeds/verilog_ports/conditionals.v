`ifndef TOP_V
`define TOP_V
`include "missing.vh"
`ifdef FAST
module top(input a, output y);
`else
module top(input [3:0] a, output y);
`endif
endmodule
`endif
`endif
`elsif X
`ifdef OPEN
