<!-- Styles of the resumption fixture: titles centred with generated texts,
     paragraphs with first indents and spaces, a verbatim block. -->
<sheet>
<style name=H><justification>center</justification><break-before>line</break-before><space-after>6</space-after>
<text-before>[</text-before><text-after>]</text-after></style>
<style name="H,#TEXT-BEFORE"><space-before>4</space-before></style>
<style name=P><break-before>line</break-before><space-before>5</space-before><first-indent>10</first-indent>
<left-indent>4</left-indent></style>
<style name=E><text-before>*</text-before><text-after>*</text-after></style>
<style name=N><break-before>line</break-before><justification>right</justification><text-before>Note: </text-before></style>
<style name=V><break-before>line</break-before><justification>verbatim</justification></style>
</sheet>
