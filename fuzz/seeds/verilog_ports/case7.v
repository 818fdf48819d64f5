module first(input a);
endmodule
module second(output b);