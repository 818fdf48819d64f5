// A counter with a parameterised width.
module counter #(parameter WIDTH = 16, parameter STEP = 2) (
    input wire clk,
    input wire reset, /* active high */
    input [WIDTH-1:0] limit,
    output reg [WIDTH-1:0] count,
    inout [STEP*4:0] bus
);
always @(posedge clk) count <= reset ? 0 : count + STEP;
endmodule
