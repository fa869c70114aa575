// The BasicScript grammar: lexer settings, keywords, type aliases, syntax messages and rules.
#include "script/fs_ibasic.h"

namespace fs {

// Supplies the BasicScript language definition as one XML text: lexer settings and keywords,
// numbered error messages, a type alias, then the syntax rules. Rules refer to one another by
// element name, starting at `program`, which leads through `statements` and `statementlist` to the
// single statements. Renaming a rule therefore means changing each place that uses it, and an
// `err` attribute has to match an entry in the errors list. Operator precedence lies in the
// nesting of expression, simpleexpression, term and factor: in `a + b * 2 > c` the product is
// grouped first, then the sum, then the comparison.
std::string_view BasicScriptGrammarText()
{
    // The raw literal passes backslashes through unchanged, as the integer division operator
    // needs; quotes and angle brackets inside attributes are written as character references to
    // keep the XML intact. The XML declaration must stay directly behind the opening parenthesis,
    // because nothing may precede it. The view points at static storage, so it never expires.
    // Order matters to a parser that takes the first fitting alternative: relop lists `>=`, `<>`
    // and `<=` before the single characters they begin with, and statement tries assignstmt before
    // callstmt, since both start with a designator.
    return R"GRAMMAR(<?xml version="1.0"?>
<language text="BasicScript">
<parser>
 <commentline1 text="'"/>
 <commentline2 text="rem"/>
 <commentblock1 text="/\,/\"/>
 <commentblock2 text="/\,/\"/>
 <stringquotes text="&#34;"/>
 <hexsequence text="0x"/>
 <skipeol text="0"/>
 <skipchar text="_"/>
 <declarevars text="0"/>
 <keywords>
  <addressof/>
  <and/>
  <as/>
  <byref/>
  <byval/>
  <case/>
  <catch/>
  <delete/>
  <dim/>
  <do/>
  <else/>
  <elseif/>
  <end/>
  <endif/>
  <exit/>
  <finally/>
  <for/>
  <function/>
  <if/>
  <imports/>
  <is/>
  <loop/>
  <mod/>
  <new/>
  <next/>
  <not/>
  <or/>
  <rem/>
  <return/>
  <select/>
  <set/>
  <step/>
  <sub/>
  <then/>
  <to/>
  <try/>
  <wend/>
  <while/>
  <with/>
  <xor/>
 </keywords>
 <errors>
  <err1 text="Identifier expected"/>
  <err2 text="Expression expected"/>
  <err3 text="End of line expected"/>
  <err4 text="':' expected"/>
  <err5 text="';' expected"/>
  <err6 text="'.' expected"/>
  <err7 text="')' expected"/>
  <err8 text="']' expected"/>
  <err9 text="'=' expected"/>
  <err10 text="'TO' expected"/>
  <err11 text="'END' expected"/>
  <err12 text="'(' expected"/>
  <err13 text="'THEN' expected"/>
  <err14 text="'WHILE' expected"/>
  <err15 text="'CASE' expected"/>
  <err16 text="'SELECT' expected"/>
  <err17 text="'FINALLY' or 'CATCH' expected"/>
  <err18 text="'[' expected"/>
  <err19 text="'..' expected"/>
  <err20 text="'&#62;' expected"/>
  <err21 text="'WEND' expected"/>
  <err22 text="'NEXT' expected"/>
  <err23 text="'WITH' expected"/>
  <err24 text="'TRY' expected"/>
  <err25 text="'SUB' expected"/>
  <err26 text="'FUNCTION' expected"/>
  <err27 text="'ELSE' expected"/>
  <err28 text="'IF' expected"/>
 </errors>
</parser>
<types>
 <decimal type="extended"/>
</types>
<empty/>
<program>
 <statements/>
</program>
<statements node="compoundstmt">
 <loop>
  <switch>
   <eol/>
   <sequence>
    <statementlist/>
    <eol err="err3"/>
   </sequence>
  </switch>
 </loop>
</statements>
<statementlist>
 <loop text=":">
  <statement/>
 </loop>
</statementlist>
<importstmt node="uses">
 <keyword text="imports"/>
 <loop text=",">
  <string err="err1" add="file"/>
 </loop>
</importstmt>
<dimstmt>
 <keyword text="dim"/>
 <loop text=",">
  <vardecl/>
 </loop>
</dimstmt>
<vardecl node="var">
 <ident err="err1" add="ident" term="1"/>
 <optional>
  <array/>
 </optional>
 <optional>
  <asclause/>
 </optional>
 <optional>
  <initvalue/>
 </optional>
</vardecl>
<asclause>
 <keyword text="as"/>
 <ident err="err1" add="type"/>
</asclause>
<array node="array">
 <char text="["/>
 <loop text=",">
  <arraydim err="err2"/>
 </loop>
 <char text="]" err="err8"/>
</array>
<arraydim node="dim">
 <expression/>
</arraydim>
<factor>
 <switch>
  <designator/>
  <number add="number"/>
  <string add="string"/>
  <sequence>
   <char text="(" add="op"/>
   <expression err="err2"/>
   <char text=")" err="err7" add="op"/>
  </sequence>
  <sequence>
   <keyword text="not" add="op" addtext="not"/>
   <factor err="err2"/>
  </sequence>
  <sequence>
   <char text="["/>
   <setconstructor err="err2"/>
   <char text="]" err="err8"/>
  </sequence>
  <newoperator/>
  <sequence>
   <char text="&#60;"/>
   <frstring/>
   <char text="&#62;" err="err20"/>
  </sequence>
 </switch>
</factor>
<setnode>
 <expression/>
 <optional>
  <char text="."/>
  <char text="." add="range"/>
  <expression/>
 </optional>
</setnode>
<newoperator node="new">
 <keyword text="new"/>
 <designator err="err2"/>
</newoperator>
<addop>
 <switch>
  <char text="+" add="op"/>
  <char text="-" add="op"/>
  <char text="&" add="op" addtext="strcat"/>
  <keyword text="or" add="op" addtext="or"/>
  <keyword text="xor" add="op" addtext="xor"/>
 </switch>
</addop>
<mulop>
 <switch>
  <char text="*" add="op"/>
  <char text="/" add="op"/>
  <char text="\" add="op" addtext="div"/>
  <keyword text="mod" add="op" addtext="mod"/>
  <keyword text="and" add="op" addtext="and"/>
 </switch>
</mulop>
<designator node="dsgn">
 <optional>
  <keyword text="addressof" add="addr"/>
 </optional>
 <ident add="node"/>
 <optionalloop>
  <switch>
   <sequence>
    <char text="."/>
    <keyword add="node"/>
   </sequence>
   <sequence>
    <char text="[" add="node"/>
    <exprlist err="err2"/>
    <char text="]" err="err8"/>
   </sequence>
   <sequence>
    <char text="("/>
    <optional>
     <exprlist/>
    </optional>
    <char text=")" err="err7"/>
   </sequence>
  </switch>
 </optionalloop>
</designator>
<exprlist>
 <loop text=",">
  <expression/>
 </loop>
</exprlist>
<statement>
 <switch>
  <breakstmt/>
  <casestmt/>
  <continuestmt/>
  <deletestmt/>
  <dimstmt/>
  <dostmt/>
  <exitstmt/>
  <forstmt/>
  <funcstmt/>
  <ifstmt/>
  <importstmt/>
  <procstmt/>
  <returnstmt/>
  <setstmt/>
  <trystmt/>
  <whilestmt/>
  <withstmt/>
  <assignstmt/>
  <callstmt/>
 </switch>
</statement>
<breakstmt>
 <keyword text="break" node="break"/>
</breakstmt>
<continuestmt>
 <keyword text="continue" node="continue"/>
</continuestmt>
<exitstmt>
 <keyword text="exit" node="exit"/>
</exitstmt>
<deletestmt node="delete">
 <keyword text="delete"/>
 <designator err="err2"/>
</deletestmt>
<setstmt node="assignstmt">
 <keyword text="set"/>
 <assignstmt err="err2"/>
</setstmt>
<assignstmt node="assignstmt">
 <designator/>
 <switch>
  <sequence>
   <char text="+" add="modificator"/>
   <char text="=" skip="0"/>
  </sequence>
  <sequence>
   <char text="-" add="modificator"/>
   <char text="=" skip="0"/>
  </sequence>
  <sequence>
   <char text="*" add="modificator"/>
   <char text="=" skip="0"/>
  </sequence>
  <sequence>
   <char text="/" add="modificator"/>
   <char text="=" skip="0"/>
  </sequence>
  <char text="="/>
 </switch>
 <expression err="err2"/>
</assignstmt>
<callstmt node="callstmt">
 <designator/>
 <optionalswitch>
  <sequence>
   <char text="+"/>
   <char text="+" add="modificator" skip="0"/>
  </sequence>
  <sequence>
   <char text="-"/>
   <char text="-" add="modificator" skip="0"/>
  </sequence>
 </optionalswitch>
</callstmt>
<returnstmt node="return">
 <keyword text="return"/>
 <optional>
  <expression/>
 </optional>
</returnstmt>
<ifstmt node="ifstmt">
 <keyword text="if"/>
 <expression err="err2"/>
 <keyword text="then" err="err13"/>
 <thenstmt/>
</ifstmt>
<thenstmt>
 <switch>
  <sequence>
   <eol/>
   <optional>
    <statements node="thenstmt"/>
   </optional>
   <optionalswitch>
    <elseifstmt node="elsestmt"/>
    <elsestmt node="elsestmt"/>
   </optionalswitch>
   <keyword text="end" err="err11"/>
   <keyword text="if" err="err28"/>
  </sequence>
  <statementlist node="thenstmt"/>
 </switch>
</thenstmt>
<elseifstmt node="ifstmt">
 <keyword text="elseif"/>
 <expression err="err2"/>
 <keyword text="then" err="err13"/>
 <switch>
  <sequence>
   <eol/>
   <optional>
    <statements node="thenstmt"/>
   </optional>
   <optionalswitch>
    <elseifstmt node="elsestmt"/>
    <elsestmt node="elsestmt"/>
   </optionalswitch>
  </sequence>
  <statement node="thenstmt"/>
 </switch>
</elseifstmt>
<elsestmt>
 <keyword text="else"/>
 <switch>
  <sequence>
   <eol/>
   <optional>
    <statements/>
   </optional>
  </sequence>
  <statement/>
 </switch>
</elsestmt>
<casestmt node="casestmt">
 <keyword text="select"/>
 <keyword text="case" err="err15"/>
 <expression err="err2"/>
 <eol/>
 <loop>
  <caseselector/>
 </loop>
 <optional>
  <keyword text="case"/>
  <keyword text="else" err="err27"/>
  <char text=":" err="err4"/>
  <statements/>
 </optional>
 <keyword text="end" err="err11"/>
 <keyword text="select" err="err16"/>
</casestmt>
<caseselector node="caseselector">
 <keyword text="case"/>
 <setconstructor/>
 <char text=":" err="err4"/>
 <statements/>
</caseselector>
<dostmt node="repeatstmt">
 <keyword text="do"/>
 <optional>
  <statements/>
 </optional>
 <keyword text="loop"/>
 <switch>
  <sequence>
   <keyword text="until"/>
   <expression err="err2"/>
  </sequence>
  <sequence>
   <keyword text="while" err="err14"/>
   <expression err="err2"/>
   <empty add="inverse"/>
  </sequence>
 </switch>
</dostmt>
<whilestmt node="whilestmt">
 <keyword text="while"/>
 <expression err="err2"/>
 <optional>
  <statements/>
 </optional>
 <keyword text="wend" err="err21"/>
</whilestmt>
<forstmt node="vbforstmt">
 <keyword text="for"/>
 <ident err="err1" add="ident"/>
 <char text="=" err="err9"/>
 <expression err="err2"/>
 <keyword text="to" err="err10"/>
 <expression err="err2"/>
 <optional>
  <keyword text="step"/>
  <expression err="err2"/>
 </optional>
 <eol/>
 <optional>
  <statements/>
 </optional>
 <keyword text="next" err="err22"/>
</forstmt>
<trystmt node="trystmt">
 <keyword text="try"/>
 <statements/>
 <switch err="err17">
  <sequence>
   <keyword text="finally"/>
   <optional>
    <statements node="finallystmt"/>
   </optional>
  </sequence>
  <sequence>
   <keyword text="catch"/>
   <optional>
    <statements node="exceptstmt"/>
   </optional>
  </sequence>
 </switch>
 <keyword text="end"/>
 <keyword text="try" err="err24"/>
</trystmt>
<withstmt node="with">
 <keyword text="with"/>
 <designator err="err2"/>
 <eol/>
 <statements/>
 <keyword text="end"/>
 <keyword text="with" err="err23"/>
</withstmt>
<procstmt node="procedure">
 <keyword text="sub"/>
 <ident err="err1" add="name"/>
 <optional>
  <formalparameters/>
 </optional>
 <eol/>
 <optional>
  <statements/>
 </optional>
 <keyword text="end" err="err11"/>
 <empty node="exit"/>
 <keyword text="sub" err="err25"/>
</procstmt>
<funcstmt node="function">
 <keyword text="function"/>
 <ident err="err1" add="name"/>
 <optional>
  <formalparameters/>
 </optional>
 <optional>
  <asclause/>
 </optional>
 <eol/>
 <optional>
  <statements/>
 </optional>
 <keyword text="end" err="err11"/>
 <empty node="exit"/>
 <keyword text="function" err="err26"/>
</funcstmt>
<formalparameters node="parameters">
 <char text="("/>
 <optionalloop text=",">
  <formalparam/>
 </optionalloop>
 <char text=")" err="err7"/>
</formalparameters>
<formalparam>
 <optionalswitch>
  <keyword text="byref" node="varparams"/>
  <keyword text="byval"/>
 </optionalswitch>
 <vardecl/>
</formalparam>
<initvalue node="init">
 <char text="="/>
 <expression err="err2"/>
</initvalue>
<expression node="expr">
 <simpleexpression/>
 <optionalloop>
  <relop/>
  <simpleexpression/>
 </optionalloop>
</expression>
<simpleexpression>
 <optional>
  <char text="-" add="op" addtext="unminus"/>
 </optional>
 <term/>
 <optionalloop>
  <addop/>
  <term/>
 </optionalloop>
</simpleexpression>
<term>
 <factor/>
 <optionalloop>
  <mulop/>
  <factor/>
 </optionalloop>
</term>
<setconstructor node="set">
 <loop text=",">
  <setnode/>
 </loop>
</setconstructor>
<relop>
 <switch>
  <sequence>
   <char text="&#62;"/>
   <char text="=" add="op" addtext="&#62;=" skip="0"/>
  </sequence>
  <sequence>
   <char text="&#60;"/>
   <char text="&#62;" add="op" addtext="&#60;&#62;" skip="0"/>
  </sequence>
  <sequence>
   <char text="&#60;"/>
   <char text="=" add="op" addtext="&#60;=" skip="0"/>
  </sequence>
  <char text="&#62;" add="op" addtext="&#62;"/>
  <char text="&#60;" add="op" addtext="&#60;"/>
  <char text="=" add="op" addtext="="/>
  <keyword text="in" add="op" addtext="in"/>
  <keyword text="is" add="op" addtext="is"/>
 </switch>
</relop>
</language>
)GRAMMAR";
}

}
